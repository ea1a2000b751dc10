// The application's place on the desktop: an icon in the system tray whose
// click shows the menu window in a frameless popup beside the icon (near
// the pointer where the desktop does not tell where the icon is, as on
// Wayland), kept on screen and hidden again when it loses focus. Where the
// desktop has no tray, the menu window is a normal window instead, shown at
// launch. The icon's context menu offers "Apri" and "Esci da Brevano".
#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class QSystemTrayIcon;
class QMenu;
class QWidget;

class Vassoio : public QObject {
    Q_OBJECT

  public:
    // `menu` is the menu window's content; the popup (or the window) takes
    // it over. The icon and the tooltip come from the shell, which changes
    // them as the model and the updates change.
    Vassoio(QWidget* menu, const QIcon& icona, const QString& suggerimento,
            QObject* genitore = nullptr);
    ~Vassoio() override;

    // Shows the tray icon, or, without a tray, the menu window.
    void avvia();
    // Shows the menu in front: the popup at the icon, or the window.
    void mostra();

    void impostaIcona(const QIcon& icona);
    void impostaSuggerimento(const QString& suggerimento);

    // Whether the menu lives in a popup of the tray icon (after avvia()).
    bool conVassoio() const { return icona_ != nullptr; }
    // The window holding the menu (after avvia()).
    QWidget* finestra() const { return finestra_.get(); }

    // Where a popup of `dimensione` goes: under the icon when the icon is in
    // the upper half of the screen, else over it, centred on it; at the
    // pointer when `icona` is empty; always inside `schermo`.
    static QPoint posizione(QSize dimensione, QRect icona, QPoint puntatore, QRect schermo);

  protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

  private:
    void alterna();

    QPointer<QWidget> menu_;
    QIcon immagine_;
    QString suggerimento_;
    std::unique_ptr<QWidget> finestra_;
    std::unique_ptr<QMenu> menuContestuale_;
    QSystemTrayIcon* icona_ = nullptr;  // a child of this object
    QElapsedTimer nascostaDa_;          // since the popup last hid itself
};
