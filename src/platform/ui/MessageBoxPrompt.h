#pragma once
// Prompt on real message boxes.

#include "platform/Prompt.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>

class QWidget;

namespace scada {

class MessageBoxPrompt : public Prompt {
public:
    explicit MessageBoxPrompt(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    void information(const QString &text, const QString &caption = {}) override;
    void warning(const QString &text, const QString &caption = {}) override;
    void error(const QString &text, const QString &caption = {}) override;
    bool yesNo(const QString &text, const QString &caption = {}) override;
    PromptAnswer yesNoCancel(const QString &text, const QString &caption = {}) override;
    bool okCancel(const QString &text, const QString &caption = {}) override;
    // A box that is not modal; while one with the same text is open no
    // second one is stacked on it.
    void notice(const QString &text, const QString &caption = {}) override;
    bool confirm(const QString &text, const QString &acceptText, const QString &caption = {}) override;

private:
    QWidget *m_parent;
    QList<QPointer<QMessageBox>> m_notices;
};

} // namespace scada
