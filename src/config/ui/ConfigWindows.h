#pragma once
// The configuration commands of the main window and what happens around
// them: the station, unit and point dialogs and the point property views.
// Acquisition goes on while a dialog is open (the model as loaded); when it
// closes the model is reloaded (keeping the live states of unchanged units)
// and the port reopened. Only a block-program read holds polling, while it
// runs.

#include "config/ConfigStore.h"
#include "pictures/PictureTreeFile.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace scada {

class CommandTable;
class ControlCommands;
class Database;
class ObjectEditorRegistry;
class PictureRuntime;
class PictureTreeView;
class Prompt;
class StationRuntime;
class TDataModule1;
class TFormChangZhan;
class TFormDingYiFtu;
class TFormQelProperty;

struct ConfigEnvironment {
    QWidget *window = nullptr;
    QString programDir;
    QString unitWord = QStringLiteral("QEL");
    Database *db = nullptr;
    TDataModule1 *data = nullptr;
    Prompt *prompt = nullptr;
    StationRuntime *runtime = nullptr;
    ControlCommands *control = nullptr;
    PictureTreeView *tree = nullptr;
    PictureRuntime *pictures = nullptr;
    // Lists the usable ports; ListUsablePorts when not set.
    std::function<QStringList()> ports;
    // Runs a dialog modally and returns its result; QDialog::exec when not set.
    std::function<int(QDialog &)> runModal;
};

// The picture tree for these stations: a fresh skeleton in which the
// stations that were there before keep their entries.
TreeNodes MergedPictureTree(const TreeNodes &old, const QStringList &stations);

class ConfigWindows : public QObject {
    Q_OBJECT
public:
    explicit ConfigWindows(ConfigEnvironment env, QObject *parent = nullptr);
    ~ConfigWindows() override;

    void MonitorDesignStationCmdExecute();
    void MonitorAddQelCmdExecute();
    void MonitorDesignQelCmdExecute();
    // Property views of the picture selection.
    void onPopShuXin();
    void PopYxShuXinClick();
    void PopYmPropertyClick();
    void YcShuXingClick();
    // Connects the picture runtime's property requests to the views.
    void connectPictureRuntime();

    // Replaces the modal run of the dialogs and views (tests).
    void setModalRunner(std::function<int(QDialog &)> run) { m_env.runModal = std::move(run); }

    TFormChangZhan *stationForm();
    TFormDingYiFtu *pointForm();
    TFormQelProperty *unitView();

private:
    int runModal(QDialog &d);
    bool usable() const;
    void rebuildTree();
    void reload();

    ConfigEnvironment m_env;
    QPointer<TFormChangZhan> m_station;
    QPointer<TFormDingYiFtu> m_points;
    QPointer<TFormQelProperty> m_unitView;
};

// Makes the configuration windows over env, connects them to the picture
// runtime and to "Station Design", "Add/delete %s" and "Design %s", and
// registers the picture designer's object editors of this folder.
std::unique_ptr<ConfigWindows> RegisterConfigCommands(CommandTable &commands, ConfigEnvironment env,
                                                      ObjectEditorRegistry &editors);

} // namespace scada
