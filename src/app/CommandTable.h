#pragma once
// The commands of the main window in one table: each command is a QAction
// named after it (its objectName), with its caption, hint, icon and start
// state. Menus and tool bars place the actions; a feature connects its
// handler by command name. Captions and hints may hold "%s" for the unit word.

#include <QHash>
#include <QString>

#include <functional>

class QAction;
class QObject;
class QWidget;

namespace scada {

class CommandTable {
public:
    // Creates every command and the plain menu items (rights-bound items,
    // the Tools toggles) as children of owner.
    explicit CommandTable(QWidget *owner);

    // The command of that name; null when there is none.
    QAction *action(const QString &name) const;
    // Adds an action made elsewhere (the floating panel's buttons).
    void add(QAction *a);
    // Runs handler (in context's thread and lifetime) when the command is triggered.
    void connectCommand(const QString &name, QObject *context, std::function<void()> handler) const;
    // A menu item or tool button with a caption or hint of its own that runs
    // an action and follows its enabled state.
    QAction *proxy(QAction *target, const QString &caption, const QString &hint = {}) const;
    // Puts the unit word into the captions and hints that name it.
    void setUnitWord(const QString &word);

private:
    QWidget *m_owner;
    QHash<QString, QAction *> m_actions;
};

} // namespace scada
