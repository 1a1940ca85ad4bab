/*
 * Reads a whole file as UTF-8; one that cannot be opened gives a null string.
 */
#include "guitoolkit/File.h"

#include <QFile>

namespace OrvaneGUIToolkit {

QString CFile::ReadAll(const QString& strPath) {
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

}  // namespace OrvaneGUIToolkit
