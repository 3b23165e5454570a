#pragma once
// The symbol library: ten categories of line-drawing symbols, one file per
// symbol in the folder WmfFiles/ beside the program. A symbol file holds an
// enhanced metafile whose first ten bytes are stored each increased by 1
// (modulo 256).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace scada {

struct SymbolCategory {
    const char *node; // the tree's text
    int count;        // symbols in the category
    const char *word; // file name word
};

// "Valve" ... "Transformer Substation", in tree order.
const QList<SymbolCategory> &SymbolCategories();

// programDir/WmfFiles/<word><n>.dat (n 0-based).
QString SymbolFilePath(const QString &programDir, const SymbolCategory &category, int n);

// The symbol's metafile as drawn for the library (not yet encoded).
QByteArray DrawSymbol(int category, int n);
// The file bytes of a metafile: the first ten bytes increased by 1.
QByteArray EncodeSymbolFile(const QByteArray &emf);

struct SymbolLoad {
    bool ok = false;
    QByteArray metafile; // the decoded bytes
    QString error;       // "No found ", "Failed to open " or "Failed to load " + path
};
// Reads, decodes and checks a symbol file.
SymbolLoad LoadSymbolFile(const QString &path);
// The decoding of file bytes: the first ten bytes decreased by 1; empty
// when the file is too short to hold them.
QByteArray DecodeSymbolBytes(const QByteArray &bytes);

// Writes every symbol of the library into dir (created when missing);
// returns the number written, -1 when a file could not be written (error
// names it).
int WriteSymbolLibrary(const QString &dir, QString *error = nullptr);

} // namespace scada
