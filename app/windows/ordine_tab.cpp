/*
 * Chains the given views, and the Tab stops inside them, one after another behind a starting
 * widget. Focus policies raised for the linking are put back at the end.
 */
#include "app/windows/ordine_tab.hpp"

#include <QWidget>
#include <utility>

void ordinaTab(QWidget& dopo, const std::vector<QWidget*>& viste) {
    // Qt links only widgets that take the focus: the place and the views do
    // so for the time of it.
    std::vector<std::pair<QWidget*, Qt::FocusPolicy>> politiche;
    auto collegabile = [&politiche](QWidget* widget) {
        if (widget->focusPolicy() != Qt::NoFocus) return;
        politiche.emplace_back(widget, Qt::NoFocus);
        widget->setFocusPolicy(Qt::TabFocus);
    };
    collegabile(&dopo);
    QWidget* prima = &dopo;
    for (QWidget* vista : viste) {
        std::vector<QWidget*> fermate;
        for (QWidget* dentro : vista->findChildren<QWidget*>())
            if (dentro->focusPolicy() & Qt::TabFocus) fermate.push_back(dentro);
        // Raised after its children are gathered; the view goes before them in the chain.
        collegabile(vista);
        fermate.insert(fermate.begin(), vista);
        for (QWidget* fermata : fermate) {
            // Widgets already next to each other are left as they are.
            if (prima->nextInFocusChain() != fermata) QWidget::setTabOrder(prima, fermata);
            prima = fermata;
        }
    }
    for (const auto& [widget, politica] : politiche) widget->setFocusPolicy(politica);
}
