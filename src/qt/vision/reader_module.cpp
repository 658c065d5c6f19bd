/*
 * Finds the image-reading module on disk, loads it and keeps its function table in one
 * process-wide pointer, so that after a first success module_de_lecture answers without looking at
 * the disk again.
 */
#include "vision/reader_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#ifndef GRIVO_MODULES_FROM_BIN
#define GRIVO_MODULES_FROM_BIN "../libexec/grivo"
#endif

namespace grivo {

namespace {

const vision::ReaderApi* module_ = nullptr;

} // namespace

const vision::ReaderApi* charger_module_de_lecture(const QString& path, QString& why) {
    // Loaded once and kept: the window may read again at any time.
    auto* library = new QLibrary(path);
    using Entry = const vision::ReaderApi* (*)();
    // resolve() loads the library itself when needed, so the one null test below covers a missing
    // file as well as a missing symbol.
    const auto entry = reinterpret_cast<Entry>(library->resolve("grivo_reader_api"));
    if (!entry) {
        why = "Lecture des images impossible : " + library->errorString();
        delete library;
        return nullptr;
    }
    module_ = entry();
    return module_;
}

const vision::ReaderApi* module_de_lecture(QString& why) {
    if (module_) return module_;
    const QDir bin(QCoreApplication::applicationDirPath());
    QString path = bin.filePath("grivo-lecture.so");
    if (!QFileInfo::exists(path))
        path = QDir::cleanPath(bin.filePath(GRIVO_MODULES_FROM_BIN "/grivo-lecture.so"));
    return charger_module_de_lecture(path, why);
}

} // namespace grivo
