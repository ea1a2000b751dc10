// A part of a window that takes its content's own height up to a limit and
// scrolls beyond it, keeping the keyboard's focus in view. Without a limit
// (infinity) the content is shown whole.
#pragma once

#include <QWidget>

class QScrollArea;

class ParteCheScorre : public QWidget {
    Q_OBJECT

public:
    ParteCheScorre(QWidget* contenuto, QWidget* genitore = nullptr);

    // The limit in pixels; infinity for none.
    void impostaLimite(double limite);
    double limite() const { return limite_; }
    // The height the part takes now.
    int altezza() const;
    QScrollArea* area() const { return area_; }

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    // Measures the content at the width offered and fixes the height.
    void misura();
    int altezzaContenuto(int larghezza) const;

    QWidget* contenuto_;
    QScrollArea* area_;
    double limite_;
};
