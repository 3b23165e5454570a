#pragma once
// A plant for the object editor tests and helpers that drive an open editor.
#include "config/ui/EditorChoosers.h"
#include "config/ui/ObjectEditorForms.h"
#include "designer/ObjectEditors.h"
#include "pictures/PictureObjects.h"
#include "platform/Prompt.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "support/PlantTables.h"
#include "support/TempDir.h"
#include "support/Widgets.h"

#include <QFileInfo>

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace scada::test {

// Two stations (the second named with a quote); the first has three units,
// one of them named with a quote; every unit has three points in each
// point table, OffIndex 1..3, the point names telling unit and channel.
struct EditorPlant {
    TempPlant dir;
    FakePrompt prompt;
    FakeChoosers choosers;
    Database db{dir.path()};
    std::unique_ptr<TDataModule1> data;
    ObjectEditorRegistry registry;
    const QStringList units{"U1", "U'2", "U3"};

    EditorPlant()
    {
        EXPECT_TRUE(OpenPlantDatabase(db, dir.path()));
        InsertStation(db, "North");
        InsertStation(db, "O'Hare");
        int index = 1;
        for (const QString &u : units)
            InsertUnit(db, "North", u, index, 1);
        InsertUnit(db, "O'Hare", "P1", 9, 1);
        const QStringList all = QStringList(units) << "P1";
        for (const char *table : {"YcTable", "YxTable", "YmTable"})
            for (const QString &u : all)
                for (int p = 1; p <= 3; ++p)
                    InsertPoint(db, table, u == "P1" ? "O'Hare" : "North", u, QStringLiteral("%1-pt%2").arg(u).arg(p),
                                {{"Index", index++}, {"OffIndex", p}});
        data = std::make_unique<TDataModule1>(db);
        RegisterConfigEditors(registry, EditorContext{data.get(), dir.path(), &prompt, &choosers});
    }

    // Runs the registry's editor for obj; drive works on the open dialog and
    // ends it (a dialog left open is cancelled).
    bool edit(TfrView &obj, const std::function<void(QDialog &)> &drive)
    {
        QWidget parent;
        bool ran = false;
        QTimer::singleShot(0, &parent, [&] {
            QDialog *d = nullptr;
            for (QDialog *c : parent.findChildren<QDialog *>())
                if (c->isVisible())
                    d = c;
            if (!d)
                return;
            ran = true;
            drive(*d);
            if (d->isVisible())
                d->reject();
        });
        const bool changed = registry.edit(&parent, obj);
        EXPECT_TRUE(ran);
        return changed;
    }
};

inline void choose(QWidget &form, const char *combo, int index)
{
    QComboBox *c = child<QComboBox>(form, combo);
    c->setCurrentIndex(index);
    emit c->activated(index);
}

inline void clickRow(QWidget &form, int row, const char *grid = "Grid")
{
    QTableView *v = child<QTableView>(form, grid);
    const QModelIndex i = v->model()->index(row, 0);
    ASSERT_TRUE(i.isValid());
    emit v->clicked(i);
}

inline QString gridCell(QWidget &form, const char *field, const char *grid = "Grid")
{
    QTableView *v = child<QTableView>(form, grid);
    const QModelIndex cur = v->currentIndex();
    if (!cur.isValid() || !v->model())
        return {};
    auto *m = qobject_cast<DataTable *>(v->model());
    return m->record(cur.row()).value(QLatin1String(field)).toString();
}

inline void ok(QWidget &form)
{
    child<QPushButton>(form, "OkBtn")->click();
}

} // namespace scada::test
