/*
 * Builds one QAction for each CommandDef and indexes every action by its objectName in m_actions,
 * so handlers, menus and proxies find commands by name. setUnitWord() rebuilds the texts from the
 * definitions each time, so the word can be changed more than once.
 */
#include "platform/ui/CommandTable.h"

#include <QAction>
#include <QWidget>

namespace scada {

namespace {

QString fill(const char *pattern, const QString &word)
{
    QString p = QString::fromLatin1(pattern);
    // Every "%s" is replaced: "Call %s" with "unit" gives "Call unit"; text without "%s" comes
    // back unchanged.
    return p.contains(QLatin1String("%s")) ? p.replace(QLatin1String("%s"), word) : p;
}

} // namespace

CommandTable::CommandTable(QWidget *owner, std::span<const CommandDef> commands) : m_owner(owner), m_defs(commands)
{
    QStyle *style = owner->style();
    for (const CommandDef &c : m_defs) {
        auto *a = new QAction(owner);
        a->setObjectName(QString::fromLatin1(c.name));
        a->setText(QString::fromLatin1(c.caption));
        const QString hint = QString::fromLatin1(c.hint);
        // A command without a hint shows its caption as its tool tip.
        a->setToolTip(hint.isEmpty() ? a->text() : hint);
        a->setStatusTip(hint);
        a->setEnabled(c.onAtStart);
        a->setIcon(style->standardIcon(c.icon));
        add(a);
    }
}

QAction *CommandTable::action(const QString &name) const
{
    return m_actions.value(name);
}

void CommandTable::add(QAction *a)
{
    // A second action with the same name replaces the first in the hash; the first stays alive but
    // is no longer found by name.
    m_actions.insert(a->objectName(), a);
}

QAction *CommandTable::addItem(const char *name, const QString &caption, bool enabled)
{
    auto *a = new QAction(caption, m_owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setEnabled(enabled);
    add(a);
    return a;
}

void CommandTable::connectCommand(const QString &name, QObject *context, std::function<void()> handler) const
{
    // An unknown name connects nothing, without any report. The connection ends when context is
    // destroyed.
    if (QAction *a = action(name))
        QObject::connect(a, &QAction::triggered, context, [handler = std::move(handler)] { handler(); });
}

QAction *CommandTable::proxy(QAction *target, const QString &caption, const QString &hint) const
{
    // The proxy shares the target's parent and is not added to the table, so action() never
    // returns it.
    auto *a = new QAction(target->icon(), caption, target->parent());
    a->setObjectName(target->objectName() + QStringLiteral("Item"));
    a->setEnabled(target->isEnabled());
    a->setStatusTip(hint.isEmpty() ? target->statusTip() : hint);
    a->setToolTip(hint.isEmpty() ? target->toolTip() : hint);
    QObject::connect(a, &QAction::triggered, target, &QAction::trigger);
    // Enabled state follows one way only: disabling the proxy leaves the target unchanged.
    QObject::connect(target, &QAction::enabledChanged, a, &QAction::setEnabled);
    return a;
}

void CommandTable::setUnitWord(const QString &word)
{
    for (const CommandDef &c : m_defs) {
        if (QString::fromLatin1(c.caption).contains(QLatin1String("%s")) ||
            QString::fromLatin1(c.hint).contains(QLatin1String("%s"))) {
            QAction *a = action(QString::fromLatin1(c.name));
            // The caption, tool tip and status tip are rebuilt from the definition, so an earlier
            // word is fully replaced.
            a->setText(fill(c.caption, word));
            a->setToolTip(fill(c.hint, word));
            a->setStatusTip(fill(c.hint, word));
        }
    }
}

} // namespace scada
