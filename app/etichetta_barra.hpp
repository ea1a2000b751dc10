// The tray icon's look, kept in step with the model and the updates: the
// active icon while some agent is linked, the inactive one otherwise, with a
// dot in the accent colour while a newer version waits; and the tooltip,
// which says the same in words. It follows the palette too (light or dark).
#pragma once

#include <QIcon>
#include <QObject>
#include <QPalette>
#include <QString>

#include <optional>
#include <string>

class Aggiornamenti;
class SegnaleProgetti;

class EtichettaBarra : public QObject {
    Q_OBJECT

  public:
    // Both must outlive this object.
    EtichettaBarra(SegnaleProgetti& segnale, Aggiornamenti& aggiornamenti,
                   QObject* genitore = nullptr);
    ~EtichettaBarra() override;

    bool attiva() const { return attiva_; }
    const QIcon& icona() const { return icona_; }
    QString suggerimento() const { return QString::fromStdString(testo(attiva_, aggiornamento_)); }

    // "Brevano: attivo" or "Brevano: nessuna AI collegata", then " ·
    // versione nuova disponibile" while an update waits.
    static std::string testo(bool attiva, bool aggiornamento);
    // The icon of iconaBrevano(), with the dot in the palette's accent colour
    // while an update waits.
    static QIcon icona(bool attiva, bool aggiornamento, const QPalette& palette);

  signals:
    // The icon or the tooltip changed.
    void cambiata();

  protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

  private:
    // Reads the state again; `sempre` redraws even when it is the same.
    void aggiorna(bool sempre);

    SegnaleProgetti& segnale_;
    Aggiornamenti& aggiornamenti_;
    int osservatore_;
    bool attiva_ = false;
    bool aggiornamento_ = false;
    QIcon icona_;
};
