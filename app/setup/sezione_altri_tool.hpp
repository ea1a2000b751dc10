// The companion tools in the settings window: one row per tool with its
// icon, name and description, "Installato" or a button to its web page, and,
// for an installed tool that sends results, the checkbox that lets the user
// refuse them. The switches are read once, when the section is built; each
// change is written through at once. Whether a tool is installed comes from
// the model, which looks again whenever the section comes on screen.
#pragma once

#include <QIcon>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "app/windows/ambiente.hpp"
#include "app/windows/ricostruzione.hpp"

class RigaTool;

class SezioneAltriTool : public QWidget {
    Q_OBJECT

  public:
    explicit SezioneAltriTool(Ambiente ambiente, QWidget* genitore = nullptr);

    // The icon of an installed tool: its desktop entry's Icon=, an absolute
    // image path or a name looked up in the icon theme; a null icon when
    // there is none or it cannot be drawn.
    static QIcon icona(const std::string& voceDesktop);

  protected:
    void showEvent(QShowEvent* evento) override;

  private:
    void ricostruisci();
    void cambia(const std::string& id, bool acceso);

    Ambiente ambiente_;
    Ricostruzione ricostruzione_;
    // Tool id to whether its results are taken, for the tools that send any.
    std::map<std::string, bool> interruttori_;
    std::vector<RigaTool*> righe_;  // in the order of the tools
};
