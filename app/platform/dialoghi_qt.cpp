/*
 * Builds each dialog on the stack, shows it in front of other windows, runs it with exec() and
 * turns the outcome into a path or a button index. Everything is configured before exec(), which
 * returns only when the dialog closes. aperti_ goes up just before the dialog is shown and comes
 * down when the call returns.
 */
#include "app/platform/dialoghi_qt.hpp"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTreeView>

#include "core/notebook/lingua.hpp"

namespace {

// Counts one open dialog for its scope.
class Aperto {
  public:
    explicit Aperto(int& aperti) : aperti_(aperti) { ++aperti_; }
    // Runs on each way out of the scope, early returns included, so the count cannot stay raised.
    ~Aperto() { --aperti_; }
    // A copy would lower the count a second time for a single increment.
    Aperto(const Aperto&) = delete;
    Aperto& operator=(const Aperto&) = delete;

  private:
    int& aperti_;
};

QString qt(const std::string& testo) {
    return QString::fromStdString(testo);
}

QMessageBox::Icon icona(Avviso::Stile stile) {
    switch (stile) {
        case Avviso::Stile::attenzione:
            return QMessageBox::Warning;
        case Avviso::Stile::critico:
            return QMessageBox::Critical;
        case Avviso::Stile::informativo:
            break;
    }
    // Placed after the switch, so a value outside the listed styles gets an icon too.
    return QMessageBox::Information;
}

// Makes a dialog modal and brings it in front of the other applications'
// windows.
void inPrimoPiano(QWidget& dialogo) {
    dialogo.setWindowModality(Qt::ApplicationModal);
    // Set before show(), because changing the flags of a visible window hides it.
    dialogo.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialogo.show();
    dialogo.raise();
    dialogo.activateWindow();
}

// Names a folder's type in the interface language: Qt's catalogue has no
// word for it.
class IconeCartelle : public QFileIconProvider {
  public:
    QString type(const QFileInfo& informazioni) const override {
        if (informazioni.isDir()) return qt(L("Cartella", "Folder"));
        return QFileIconProvider::type(informazioni);
    }
};

// The name takes the room the other columns leave, and they are as wide
// as their headers and values.
void colonneCheCistanno(QFileDialog& dialogo) {
    auto* vista = dialogo.findChild<QTreeView*>();
    // Without a tree view, as when the system's own dialog is used, there are no columns to
    // arrange.
    if (vista == nullptr) return;
    QHeaderView* testata = vista->header();
    testata->setStretchLastSection(false);
    testata->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call for all sections, which would otherwise set the name column back to its
    // contents' width.
    testata->setSectionResizeMode(0, QHeaderView::Stretch);
}

}  // namespace

std::optional<std::string> DialoghiQt::scegliCartella(const SceltaCartella& scelta) {
    // Declared before the dialog, which does not own it, so that it is destroyed after it.
    IconeCartelle icone;
    QFileDialog dialogo;
    // Comes first because the steps below look for the tree view and the grid layout, which exist
    // only in Qt's own dialog.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setIconProvider(&icone);
    colonneCheCistanno(dialogo);
    dialogo.setFileMode(QFileDialog::Directory);
    dialogo.setOption(QFileDialog::ShowDirsOnly);
    dialogo.setOption(QFileDialog::ReadOnly, !scelta.nuoveCartelle);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    if (!scelta.titolo.empty()) dialogo.setWindowTitle(qt(scelta.titolo));
    if (!scelta.pulsante.empty()) dialogo.setLabelText(QFileDialog::Accept, qt(scelta.pulsante));
    if (!scelta.inizio.empty()) dialogo.setDirectory(qt(scelta.inizio));
    if (!scelta.messaggio.empty()) {
        auto* messaggio = new QLabel(qt(scelta.messaggio));
        messaggio->setObjectName("messaggio");
        messaggio->setTextFormat(Qt::PlainText);
        messaggio->setWordWrap(true);
        // The label takes a new row under the existing ones, across all columns: with rows 0 to 3,
        // rowCount() is 4 and it lands on row 4. The layout makes the dialog its parent, which
        // then deletes it.
        if (auto* griglia = qobject_cast<QGridLayout*>(dialogo.layout()))
            griglia->addWidget(messaggio, griglia->rowCount(), 0, 1, griglia->columnCount());
    }
    Aperto aperto(aperti_);
    inPrimoPiano(dialogo);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return std::nullopt;
    return dialogo.selectedFiles().front().toStdString();
}

int DialoghiQt::avvisa(const Avviso& avviso) {
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Brevano"));
    box.setIcon(icona(avviso.stile));
    box.setText(qt(avviso.titolo));
    box.setTextFormat(Qt::PlainText);
    if (!avviso.testo.empty()) {
        // The informative text does not follow setTextFormat(): its label is
        // made plain by hand, or, were it not found, the text escaped.
        box.setInformativeText(qt(avviso.testo));
        if (auto* informativo = box.findChild<QLabel*>("qt_msgbox_informativelabel"))
            informativo->setTextFormat(Qt::PlainText);
        else
            box.setInformativeText(Qt::convertFromPlainText(qt(avviso.testo)));
    }
    std::vector<QAbstractButton*> pulsanti;
    for (const std::string& testo : avviso.pulsanti)
        pulsanti.push_back(box.addButton(qt(testo), QMessageBox::ActionRole));
    // Guarantees at least one button, which the default index and back() below rely on.
    if (pulsanti.empty()) pulsanti.push_back(box.addButton(QMessageBox::Ok));
    // An index past the end falls back to the first button: with two buttons, 1 picks the second
    // and 2 picks the first.
    box.setDefaultButton(qobject_cast<QPushButton*>(
        pulsanti[avviso.predefinito < pulsanti.size() ? avviso.predefinito : 0]));
    box.setEscapeButton(pulsanti.back());
    Aperto aperto(aperti_);
    inPrimoPiano(box);
    box.exec();
    // Buttons are matched by pointer, in the order of the labels. With "Sì" and "Annulla", Escape
    // counts as a click on the last and gives 1.
    for (std::size_t i = 0; i < avviso.pulsanti.size(); ++i)
        if (box.clickedButton() == pulsanti[i]) return static_cast<int>(i);
    // The OK button added for an empty list has no label to match, so it gives 0 here; -1 means
    // that no known button was clicked.
    return avviso.pulsanti.empty() && box.clickedButton() != nullptr ? 0 : -1;
}
