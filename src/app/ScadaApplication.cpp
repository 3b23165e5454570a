/*
 * Routes each event delivery through deliverGuarded with m_handler instead of calling
 * QApplication::notify directly.
 */
#include "app/ScadaApplication.h"

#include "history/ui/ExceptionHandler.h"

namespace scada {

ScadaApplication::ScadaApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool ScadaApplication::notify(QObject *receiver, QEvent *event)
{
    return deliverGuarded(m_handler, receiver, [&] { return QApplication::notify(receiver, event); });
}

} // namespace scada
