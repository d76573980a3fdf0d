#pragma once

#include "browser/core/copy_files_in.h"

#include <QString>
#include <QStringList>

namespace vistrel {

// The questions the folder and file commands ask; tests answer them.
class FileCommandPrompts : public ClashPrompt {
public:
    // Yes or No.
    virtual bool confirm(const QString& question) = 0;
    // A folder for the home folder; empty when cancelled.
    virtual QString chooseFolder(const QString& caption, const QString& startFolder) = 0;
    // Existing files to copy in; empty when cancelled.
    virtual QStringList chooseFiles(const QString& title, const QStringList& nameFilters,
                                    const QString& startFolder) = 0;
    // Why something could not be done.
    virtual void report(const QString& message) = 0;
};

} // namespace vistrel
