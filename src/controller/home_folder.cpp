/*
 * Returns the home folder path Qt reports, as a standard string.
 */
#include "controller/home_folder.h"

#include <QDir>

namespace billable {

std::string userHomeFolder() {
    return QDir::homePath().toStdString();
}

}  // namespace billable
