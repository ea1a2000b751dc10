#include "app/windows/parte_che_scorre.hpp"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "app/windows/fuoco_in_vista.hpp"

ParteCheScorre::ParteCheScorre(QWidget* contenuto, QWidget* genitore)
    : QWidget(genitore),
      contenuto_(contenuto),
      area_(new QScrollArea(this)),
      limite_(std::numeric_limits<double>::infinity()) {
    auto* disposizione = new QVBoxLayout(this);
    disposizione->setContentsMargins(0, 0, 0, 0);
    disposizione->addWidget(area_);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(true);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->viewport()->setAutoFillBackground(false);
    contenuto_->setAutoFillBackground(false);
    area_->setWidget(contenuto_);
    seguiIlFuoco(*area_);
    contenuto_->installEventFilter(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    misura();
}

void ParteCheScorre::impostaLimite(double limite) {
    // The same limit leaves the height as it is: a change of the content
    // measures it again on its own.
    if (limite == limite_) return;
    limite_ = limite;
    area_->setVerticalScrollBarPolicy(std::isinf(limite_) ? Qt::ScrollBarAlwaysOff
                                                          : Qt::ScrollBarAsNeeded);
    misura();
}

int ParteCheScorre::altezza() const { return area_->height(); }

bool ParteCheScorre::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto == contenuto_ && evento->type() == QEvent::LayoutRequest) misura();
    return QWidget::eventFilter(oggetto, evento);
}

void ParteCheScorre::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    misura();
}

int ParteCheScorre::altezzaContenuto(int larghezza) const {
    if (contenuto_->hasHeightForWidth()) return contenuto_->heightForWidth(larghezza);
    return contenuto_->sizeHint().expandedTo(contenuto_->minimumSize()).height();
}

void ParteCheScorre::misura() {
    // Content taller than the limit takes the limit: narrowed by the scroll
    // bar it is no shorter, so it is not measured again at that width (each
    // measure at another width goes through every row of a long list).
    const int altezza = altezzaContenuto(width());
    const int fissa = std::isinf(limite_) ? altezza : std::min(altezza, static_cast<int>(limite_));
    if (area_->minimumHeight() != fissa || area_->maximumHeight() != fissa) {
        area_->setFixedHeight(fissa);
    }
}
