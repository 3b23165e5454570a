#pragma once
// A window's commands in one table: each command is a QAction named after it
// (its objectName), with its caption, hint, icon and start state. Menus and
// tool bars place the actions; each library plugs its handlers in by command
// name through its Register...Commands function. Captions and hints may hold
// "%s" for the unit word.

#include <QHash>
#include <QString>
#include <QStyle>

#include <functional>
#include <span>

class QAction;
class QObject;
class QWidget;

namespace scada {

struct CommandDef {
    const char *name;
    const char *caption; // may hold %s for the unit word
    const char *hint;    // may hold %s for the unit word
    bool onAtStart;
    QStyle::StandardPixmap icon;
};

class CommandTable {
public:
    // Creates an action for each definition as a child of owner; the
    // definitions must outlive the table.
    CommandTable(QWidget *owner, std::span<const CommandDef> commands);

    // The command of that name; null when there is none.
    QAction *action(const QString &name) const;
    // Adds an action made elsewhere (the floating panel's buttons).
    void add(QAction *a);
    // A plain menu item (rights-bound items, toggles) owned by the table's owner.
    QAction *addItem(const char *name, const QString &caption, bool enabled);
    // Runs handler (in context's thread and lifetime) when the command is triggered.
    void connectCommand(const QString &name, QObject *context, std::function<void()> handler) const;
    // A menu item or tool button with a caption or hint of its own that runs
    // an action and follows its enabled state.
    QAction *proxy(QAction *target, const QString &caption, const QString &hint = {}) const;
    // Puts the unit word into the captions and hints that name it.
    void setUnitWord(const QString &word);

private:
    QWidget *m_owner;
    std::span<const CommandDef> m_defs;
    QHash<QString, QAction *> m_actions;
};

} // namespace scada
