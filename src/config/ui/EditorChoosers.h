#pragma once
// The standard choosers the object editors open (colour, font, file), behind
// one interface so that tests script the engineer's choice.

#include "pictures/PictureObjects.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace scada {

class EditorChoosers {
public:
    virtual ~EditorChoosers() = default;
    // The chosen colour (0x00BBGGRR), nothing when cancelled.
    virtual std::optional<uint32_t> chooseColor(QWidget *parent, uint32_t initial) = 0;
    virtual std::optional<FontAttrs> chooseFont(QWidget *parent, const FontAttrs &initial) = 0;
    // filter is written as "description|pattern|..." (" (*.pic)|*.pic");
    // an empty result means cancelled.
    virtual QString chooseOpenFile(QWidget *parent, const QString &filter) = 0;
};

// The desktop's dialogs.
class DialogChoosers : public EditorChoosers {
public:
    std::optional<uint32_t> chooseColor(QWidget *parent, uint32_t initial) override;
    std::optional<FontAttrs> chooseFont(QWidget *parent, const FontAttrs &initial) override;
    QString chooseOpenFile(QWidget *parent, const QString &filter) override;
};

// Scripted answers, taken in order; records what each chooser was opened with.
class FakeChoosers : public EditorChoosers {
public:
    QList<std::optional<uint32_t>> colors;
    QList<std::optional<FontAttrs>> fonts;
    QStringList files;
    QList<uint32_t> colorPresets;
    QStringList fileFilters;

    std::optional<uint32_t> chooseColor(QWidget *, uint32_t initial) override
    {
        colorPresets << initial;
        return colors.isEmpty() ? std::nullopt : colors.takeFirst();
    }
    std::optional<FontAttrs> chooseFont(QWidget *, const FontAttrs &) override
    {
        return fonts.isEmpty() ? std::nullopt : fonts.takeFirst();
    }
    QString chooseOpenFile(QWidget *, const QString &filter) override
    {
        fileFilters << filter;
        return files.isEmpty() ? QString() : files.takeFirst();
    }
};

} // namespace scada
