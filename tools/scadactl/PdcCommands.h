#pragma once
// The "pdc" commands of scadactl:
//   pdc dump DOC.pdc              the designer document as JSON on stdout
//   pdc save DOC.pdc [BACKCOLOR]  writes the picture file beside the document
//                                 and prints its path; the background is
//                                 BACKCOLOR, else that of the picture file
//                                 already there, else white
//   pdc import PIC.pic DOC.pdc    a designer document of a picture
// Each returns the process exit status and writes messages to err.

#include <QStringList>
#include <QTextStream>

namespace scada::ctl {

int RunPdc(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace scada::ctl
