// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/project_file.h"

#include <QDir>
#include <QStringDecoder>

// Holds an entry's label and path as raw bytes and converts them to QString only on request, so
// text that is not valid UTF-8 survives until SetName or ResolveAgainst replaces it. One bad
// sequence switches the whole text to Latin-1, never just a part: the lone byte E9 reads as "é".
QString decodeEightBit(const std::string& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

namespace {
std::string toBytes(const QString& text) { return text.toUtf8().toStdString(); }
}  // namespace

CProjectFile::CProjectFile() : m_strName("Def Cons") {}

CProjectFile::CProjectFile(const QString& name, const QString& path, std::int32_t kind)
    : m_strPath(toBytes(path)), m_strName(toBytes(name)), m_nKind(kind) {}

std::unique_ptr<CProjectFile> CProjectFile::fromBytes(std::int32_t kind, std::string name, std::string path) {
    auto entry = std::make_unique<CProjectFile>();
    entry->m_nKind = kind;
    entry->m_strName = std::move(name);
    entry->m_strPath = std::move(path);
    return entry;
}

QString CProjectFile::GetName() const { return decodeEightBit(m_strName); }
QString CProjectFile::GetPath() const { return decodeEightBit(m_strPath); }
void CProjectFile::SetName(const QString& name) { m_strName = toBytes(name); }

void CProjectFile::ResolveAgainst(const QString& folder) {
    const QString path = GetPath();
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return;
    // Must precede the overwrite, which loses the file's own spelling: in folder "/w",
    // "sub/../a.lcp" becomes "/w/a.lcp". A second call returns above, the path now being absolute.
    m_strStoredPath = m_strPath;
    m_strPath = toBytes(QDir::cleanPath(QDir(folder).absoluteFilePath(path)));
}
