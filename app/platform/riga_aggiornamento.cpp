/*
 * Paints the waiting dot onto an icon, and keeps a row widget in step with the version the updater
 * holds. The row registers an observer in its constructor and drops it in its destructor; a notice
 * runs aggiorna(), which reads the version again and sets text and visibility from it. The button
 * just calls controllaOra(), so the row changes through the observer, not in the click handler.
 */
#include "app/platform/riga_aggiornamento.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

#include "app/platform/aggiornamenti.hpp"
#include "core/notebook/lingua.hpp"

QPixmap iconaConPuntino(const QPixmap& icona, const QColor& colore,
                        const std::optional<QColor>& tinta) {
    QPixmap risultato(icona.size());
    // size() counts device pixels; with the ratio copied, painting is in device-independent ones:
    // 32 pixels at ratio 2 are drawn as 16.
    risultato.setDevicePixelRatio(icona.devicePixelRatio());
    risultato.fill(Qt::transparent);
    const QRectF r(QPointF(0, 0), icona.deviceIndependentSize());

    QPainter pittore(&risultato);
    pittore.setRenderHint(QPainter::Antialiasing);
    pittore.drawPixmap(r.topLeft(), icona);
    if (tinta) {
        // SourceAtop keeps the alpha already painted, so the transparent parts of the icon take no
        // tint.
        pittore.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        pittore.fillRect(r, *tinta);
    }
    const qreal lato = std::max(r.width() * 0.34, 5.0);
    const QRectF puntino(r.right() - lato, r.top(), lato, lato);
    pittore.setPen(Qt::NoPen);
    // Clear erases whatever the brush's colour, but needs a brush to fill with. It comes after the
    // icon and before the dot, which SourceOver then paints into the hole.
    pittore.setCompositionMode(QPainter::CompositionMode_Clear);
    pittore.setBrush(Qt::black);
    pittore.drawEllipse(puntino.adjusted(-1.2, -1.2, 1.2, 1.2));
    pittore.setCompositionMode(QPainter::CompositionMode_SourceOver);
    pittore.setBrush(colore);
    pittore.drawEllipse(puntino);
    return risultato;
}

RigaAggiornamento::RigaAggiornamento(Aggiornamenti& aggiornamenti, const QColor& colore,
                                     const QPixmap& icona, QWidget* genitore)
    : QWidget(genitore), aggiornamenti_(aggiornamenti), colore_(colore) {
    auto* riga = new QHBoxLayout(this);
    riga->setContentsMargins(10, 10, 10, 10);
    riga->setSpacing(8);
    auto* simbolo = new QLabel;
    simbolo->setPixmap(icona);
    riga->addWidget(simbolo);
    testo_ = new QLabel;
    testo_->setObjectName("testoAggiornamento");
    testo_->setTextFormat(Qt::PlainText);
    riga->addWidget(testo_);
    riga->addStretch(1);
    riga->addSpacing(8);
    auto* installa = new QPushButton(QString::fromStdString(L("Installa…", "Install…")));
    installa->setObjectName("installaAggiornamento");
    connect(installa, &QPushButton::clicked, this, [this] { aggiornamenti_.controllaOra(); });
    riga->addWidget(installa);

    osservatore_ = aggiornamenti_.osserva([this] { aggiorna(); });
    aggiorna();
}

RigaAggiornamento::~RigaAggiornamento() {
    // The callback holds a bare pointer to this row, so it must be gone before the row is.
    aggiornamenti_.smettiDiOsservare(osservatore_);
}

void RigaAggiornamento::paintEvent(QPaintEvent*) {
    QPainter pittore(this);
    pittore.setRenderHint(QPainter::Antialiasing);
    QColor sfondo = colore_;
    sfondo.setAlphaF(0.1f);
    pittore.setPen(Qt::NoPen);
    pittore.setBrush(sfondo);
    pittore.drawRoundedRect(QRectF(rect()), 8, 8);
}

void RigaAggiornamento::aggiorna() {
    const std::optional<std::string>& versione = aggiornamenti_.versioneDisponibile();
    if (versione) {
        testo_->setText(QString::fromStdString(
            L("È disponibile la versione " + *versione, "Version " + *versione + " is available")));
        setAccessibleName(testo_->text());
    }
    setVisible(versione.has_value());
}
