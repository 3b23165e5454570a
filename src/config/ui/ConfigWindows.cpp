/*
 * Connects the main window's configuration commands to the station, unit and point dialogs, and
 * the picture selection to its property views. RegisterConfigCommands registers the object
 * editors, builds ConfigWindows over the environment, connects the picture runtime's requests and
 * binds three commands. Each command first checks usable(), then runs its dialog through runModal,
 * which tests can replace, and ends with reload to resume acquisition. Station design also
 * rebuilds the picture tree, and point design copies the edited block lists back into the runtime
 * model. The station form, the point form and the unit view are made on first use, held by
 * QPointer and deleted in the destructor.
 */
#include "config/ui/ConfigWindows.h"

#include "acquisition/StationRuntime.h"
#include "acquisition/ui/ControlCommands.h"
#include "config/ui/DesignerEditors.h"
#include "config/ui/EditorChoosers.h"
#include "config/ui/ObjectEditorForms.h"
#include "config/ui/PointEditor.h"
#include "config/ui/PropertyViews.h"
#include "config/ui/StationEditor.h"
#include "config/ui/UnitEditor.h"
#include "live/ui/PictureRuntime.h"
#include "live/ui/PictureTree.h"
#include "platform/SerialBytePort.h"
#include "platform/ui/CommandTable.h"
#include "store/Database.h"

#include <QDialog>

namespace scada {

// Only the children of the first root node are compared. A station found in both trees, matched by
// exact text, keeps its old subtree; a station no longer listed is dropped; a new station keeps
// the skeleton's entries. For example, old {A:[p1], B:[p2]} with stations {B, C} gives B:[p2] and
// a bare C. If either tree is empty, the fresh skeleton is returned unchanged.
TreeNodes MergedPictureTree(const TreeNodes &old, const QStringList &stations)
{
    TreeNodes fresh = PictureTreeSkeleton(stations);
    if (old.empty() || fresh.empty())
        return fresh;
    for (TreeNode &st : fresh.front().children)
        for (const TreeNode &before : old.front().children)
            if (before.text == st.text) {
                st.children = before.children;
                break;
            }
    return fresh;
}

ConfigWindows::ConfigWindows(ConfigEnvironment env, QObject *parent) : QObject(parent), m_env(std::move(env)) {}

ConfigWindows::~ConfigWindows()
{
    // QPointer::data() is null once a form has already been destroyed, and deleting null does
    // nothing.
    delete m_station.data();
    delete m_points.data();
    delete m_unitView.data();
}

bool ConfigWindows::usable() const
{
    // Only the database, data module and prompt are required; runtime, control, tree and pictures
    // are optional and are checked wherever they are used.
    return m_env.db && m_env.db->isOpen() && m_env.data && m_env.prompt;
}

int ConfigWindows::runModal(QDialog &d)
{
    if (m_env.runModal)
        return m_env.runModal(d);
    return d.exec();
}

TFormChangZhan *ConfigWindows::stationForm()
{
    // The form is made once and then reused, so its state carries over from one opening to the
    // next.
    if (!m_station) {
        auto ports = m_env.ports;
        if (!ports) {
            const QString dir = m_env.programDir;
            // The fallback lambda captures a copy of the program folder, so it does not depend on
            // m_env later on.
            ports = [dir] { return ListUsablePorts(dir); };
        }
        m_station = new TFormChangZhan(*m_env.db, *m_env.data, *m_env.prompt, m_env.programDir, ports, m_env.window);
        // the link lets go of the old port only when a changed port is saved
        connect(m_station, &TFormChangZhan::portChanged, this, [this] {
            if (m_env.runtime)
                m_env.runtime->link().ClosePort();
        });
    }
    return m_station;
}

TFormDingYiFtu *ConfigWindows::pointForm()
{
    if (!m_points) {
        m_points =
            new TFormDingYiFtu(*m_env.db, *m_env.data, *m_env.prompt, m_env.programDir, m_env.unitWord, m_env.window);
        // With no control commands the read request is dropped silently.
        m_points->readBlocks = [this](int address, int unitPosition) {
            if (m_env.control)
                m_env.control->ReadBlocks(address, unitPosition);
        };
        // The program-read handlers are connected only when both control and runtime exist.
        // m_points is their context object, so the connections end when the form is destroyed.
        if (m_env.control && m_env.runtime) {
            BlockProgram &program = m_env.control->blocks();
            // the read holds polling only while it runs: once the program
            // access is released (queued behind the analysis) polling goes on
            auto backToPolling = [this] {
                // Queued so that the return to polling runs after the current signal handling has
                // finished.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Only a runtime still in program-read mode is sent back to polling; any
                        // other mode set in the meantime is left alone.
                        if (m_env.runtime->mode() == StationRuntime::ModeProgramRead) {
                            m_env.runtime->backToPolling();
                            m_env.runtime->poll().resumePolling();
                        }
                    },
                    Qt::QueuedConnection);
            };
            connect(&program, &BlockProgram::programRead, m_points,
                    [this, backToPolling](int unitPosition, const QStringList &lines) {
                        const auto &lists = m_env.runtime->model().blocks;
                        // A negative or out-of-range unit position gives an empty block list
                        // instead of indexing past the end.
                        const TBlocks blocks = unitPosition >= 0 && size_t(unitPosition) < lists.size()
                                                   ? lists[size_t(unitPosition)]
                                                   : TBlocks();
                        m_points->programRead(unitPosition, lines, blocks);
                        backToPolling();
                    });
            connect(&program, &BlockProgram::readFailed, m_points, [this, backToPolling] {
                m_points->readFailed();
                backToPolling();
            });
        }
    }
    return m_points;
}

TFormQelProperty *ConfigWindows::unitView()
{
    if (!m_unitView)
        m_unitView = new TFormQelProperty(m_env.window);
    return m_unitView;
}

void ConfigWindows::rebuildTree()
{
    if (!m_env.tree)
        return;
    ConfigStore store(*m_env.db, m_env.programDir);
    // The merged tree is saved straight away, so removed stations also disappear from the stored
    // tree.
    m_env.tree->SetNodes(MergedPictureTree(m_env.tree->Nodes(), store.stationNames()));
    m_env.tree->SaveTree();
}

void ConfigWindows::reload()
{
    if (m_env.runtime)
        m_env.runtime->ResumeAcquisition();
}

void ConfigWindows::MonitorDesignStationCmdExecute()
{
    if (!usable())
        return;
    TFormChangZhan *form = stationForm();
    form->FormShow();
    const int result = runModal(*form);
    // every ending: the model as the tables now stand, the port open again
    if (result == QDialog::Accepted || form->changed())
        rebuildTree();
    reload();
}

void ConfigWindows::MonitorAddQelCmdExecute()
{
    if (!usable())
        return;
    {
        // Scoped so that the dialog is destroyed before reload resumes acquisition.
        TFormZengJianFtu form(*m_env.db, *m_env.data, *m_env.prompt, m_env.programDir, m_env.unitWord, m_env.window);
        runModal(form);
    }
    reload();
}

void ConfigWindows::MonitorDesignQelCmdExecute()
{
    if (!usable())
        return;
    TFormDingYiFtu *form = pointForm();
    // The form edits a copy of the runtime's block lists. Without a runtime, the form keeps
    // whatever lists it already held.
    if (m_env.runtime)
        form->setBlocks(m_env.runtime->model().blocks);
    form->FormShow();
    runModal(*form);
    if (m_env.runtime) {
        // the lists as the editor leaves them (reads and typed quotieties)
        auto &lists = m_env.runtime->model().blocks;
        const auto &edited = form->blocks();
        // Only indexes present in both lists are copied. Extra edited lists are dropped, and extra
        // runtime lists stay as they were.
        for (size_t i = 0; i < lists.size() && i < edited.size(); ++i)
            lists[i] = edited[i];
        m_env.runtime->SaveBlocks();
    }
    reload();
}

void ConfigWindows::connectPictureRuntime()
{
    if (!m_env.pictures)
        return;
    connect(m_env.pictures, &PictureRuntime::unitPropertyRequested, this, [this] { onPopShuXin(); });
    connect(m_env.pictures, &PictureRuntime::digitalPropertyRequested, this, [this] { PopYxShuXinClick(); });
    connect(m_env.pictures, &PictureRuntime::pulsePropertyRequested, this, [this] { PopYmPropertyClick(); });
    connect(m_env.pictures, &PictureRuntime::analogPropertyRequested, this, [this] { YcShuXingClick(); });
}

namespace {

// The selected unit, or nullptr when the selection points to none.
const TFtuRec *selectedUnit(StationRuntime *rt, PictureRuntime *pictures)
{
    if (!rt || !pictures)
        return nullptr;
    const PointModel &m = rt->model();
    const PictureSelection &sel = pictures->Selection();
    // Only station 0 is handled. The result is null when there are no stations, when the selection
    // is in another station, or when the model has no current station.
    if (m.stationCount == 0 || sel.station != 0 || !m.station())
        return nullptr;
    const auto &units = m.station()->units;
    return sel.unit < units.size() ? &units[sel.unit] : nullptr;
}

} // namespace

void ConfigWindows::onPopShuXin()
{
    const TFtuRec *u = selectedUnit(m_env.runtime, m_env.pictures);
    if (!u)
        return;
    TFormQelProperty *view = unitView();
    // The view is closed and refilled so that a view already showing another unit is refreshed. It
    // is shown again only when fill succeeds.
    view->close();
    if (view->fill(*m_env.db, u->name))
        view->show();
}

void ConfigWindows::PopYxShuXinClick()
{
    const TFtuRec *u = selectedUnit(m_env.runtime, m_env.pictures);
    const int p = m_env.pictures ? m_env.pictures->Selection().point : -1;
    // Digital and analog points are bounded by the unit's channel count, while pulse points are
    // bounded by kPulseSlots.
    if (!u || p < 0 || p >= u->channels())
        return;
    TFormYaoXinShuXin view(m_env.window);
    view.fill(*u, u->yx[size_t(p)]);
    runModal(view);
}

void ConfigWindows::PopYmPropertyClick()
{
    const TFtuRec *u = selectedUnit(m_env.runtime, m_env.pictures);
    const int p = m_env.pictures ? m_env.pictures->Selection().point : -1;
    if (!u || p < 0 || p >= kPulseSlots)
        return;
    TFormYmProperty view(m_env.window);
    view.fill(*u, u->ym[size_t(p)]);
    runModal(view);
}

void ConfigWindows::YcShuXingClick()
{
    const TFtuRec *u = selectedUnit(m_env.runtime, m_env.pictures);
    const int p = m_env.pictures ? m_env.pictures->Selection().point : -1;
    if (!u || p < 0 || p >= u->channels())
        return;
    TFormYcShuXin view(m_env.window);
    view.fill(*u, u->yc[size_t(p)]);
    runModal(view);
}

std::unique_ptr<ConfigWindows> RegisterConfigCommands(CommandTable &commands, ConfigEnvironment env,
                                                      ObjectEditorRegistry &editors)
{
    // Static, so the choosers the editor context points to live as long as the program, which the
    // registry requires.
    static DialogChoosers choosers;
    const EditorContext editorContext{env.data, env.programDir, env.prompt, &choosers};
    RegisterConfigEditors(editors, editorContext);
    RegisterDesignerEditors(editors, editorContext);
    // The window is read before env is moved into ConfigWindows. The raw pointer c captured by the
    // command lambdas is valid only while the returned unique_ptr lives.
    QWidget *window = env.window;
    auto config = std::make_unique<ConfigWindows>(std::move(env));
    config->connectPictureRuntime();
    ConfigWindows *c = config.get();
    commands.connectCommand(QStringLiteral("MonitorDesignStationCmd"), window,
                            [c] { c->MonitorDesignStationCmdExecute(); });
    commands.connectCommand(QStringLiteral("MonitorAddQelCmd"), window, [c] { c->MonitorAddQelCmdExecute(); });
    commands.connectCommand(QStringLiteral("MonitorDesignQelCmd"), window, [c] { c->MonitorDesignQelCmdExecute(); });
    return config;
}

} // namespace scada
