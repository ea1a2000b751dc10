// The application's place on the desktop: an icon in the system tray whose
// click shows the menu window in a frameless popup beside the icon (near
// the pointer where the desktop does not tell where the icon is, as on
// Wayland), in the room between the icon and the far edge of the work area,
// and hidden again when it loses focus or Escape is pressed.
// Where the desktop has no tray, the menu window is a normal window instead,
// shown at launch, until a tray comes: then the icon takes over and the
// window becomes its popup. The icon's
// context menu offers "Apri" and "Esci da Brevano", which asks the shell to
// quit.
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

class CercaVassoio;
class QMenu;
class QScreen;
class QSystemTrayIcon;
class QWidget;

class Vassoio : public QObject {
    Q_OBJECT

  public:
    // `menu` is the menu window's content; the popup (or the window) takes
    // it over. The icon and the tooltip come from the shell, which changes
    // them as the model and the updates change. `cerca` tells whether there
    // is a tray and when one comes; it must outlive this object.
    Vassoio(QWidget* menu, const QIcon& icona, const QString& suggerimento, CercaVassoio& cerca,
            QObject* genitore = nullptr);
    ~Vassoio() override;

    // Shows the tray icon, or, without a tray, the menu window until a tray
    // comes.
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
    // the upper half of the work area, else over it, centred on it; at the
    // pointer when `icona` is empty; always inside the work area `area` and
    // clear of the icon, shortened to the room between the icon and the
    // area's far edge when taller.
    static QRect posizione(QSize dimensione, QRect icona, QPoint puntatore, QRect area);

  signals:
    // "Esci da Brevano" was chosen in the icon's menu.
    void esciChiesto();

  protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

  private:
    // The icon, and the window turned into its popup (hidden).
    void entraNelVassoio();
    void alterna();
    // The window takes the menu's height for its width, within the work
    // area; the popup is placed again at its icon, and its maximum height
    // is the room there.
    void adatta();
    void colloca();
    QRect areaDiLavoro() const;

    QPointer<QWidget> menu_;
    QIcon immagine_;
    QString suggerimento_;
    CercaVassoio& cerca_;
    std::unique_ptr<QWidget> finestra_;
    std::unique_ptr<QMenu> menuContestuale_;
    QSystemTrayIcon* icona_ = nullptr;  // a child of this object
    QElapsedTimer nascostaDa_;          // since the popup last hid itself
    bool adattaInAttesa_ = false;
    // Where the open popup belongs: the icon's place (or the pointer's when
    // the desktop does not tell) and its screen, taken when it opened.
    QRect ancoraIcona_;
    QPoint ancoraPuntatore_;
    QPointer<QScreen> schermo_;
};
