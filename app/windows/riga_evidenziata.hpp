// A line of text from a file with stretches highlighted: plain text (no
// markup is ever read from it), wrapped to the width it is given, the
// stretches bold on a tint of the accent colour. It lays the text out once
// per width, so that long lists of hits stay quick to measure.
#pragma once

#include <QWidget>
#include <utility>
#include <vector>

#include "app/windows/testo_impaginato.hpp"

class RigaEvidenziata : public QWidget {
    Q_OBJECT

public:
    // A stretch: its first UTF-16 position in the text and its length.
    using Tratto = std::pair<int, int>;

    explicit RigaEvidenziata(QWidget* genitore = nullptr);

    void imposta(const QString& testo, std::vector<Tratto> tratti);
    const QString& testo() const { return testo_; }
    const std::vector<Tratto>& tratti() const { return tratti_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int larghezza) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;
    void changeEvent(QEvent* evento) override;

  private:
    void rifai();

    QString testo_;
    std::vector<Tratto> tratti_;
    mutable TestoImpaginato impaginato_;
};
