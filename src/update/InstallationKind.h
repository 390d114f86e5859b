#pragma once

#include <QString>

#include <functional>

namespace markora::update {

// How this copy of Markora came to be where it is, which decides how it is updated.
enum class InstallationKind {
    portable,    // a copy of the user's own (~/Applications, an AppImage, a download): replaced in
                 // place
    package,     // installed by the system's package manager: left to it
    development, // an executable inside a CMake build tree: never updated
};

struct Installation {
    InstallationKind kind;
    QString path; // the file an update replaces: the AppImage itself, else the executable
};

// Decides from the path of this copy (see shared/ThisCopy.h). `exists` answers whether a
// file exists (injectable for tests). A build tree is recognised by a CMakeCache.txt in one
// of the copy's parent folders; system folders (/usr, /opt) belong to the package manager.
Installation classifyInstallation(const QString& copyPath,
                                  const std::function<bool(const QString&)>& exists);

// The same for the running copy.
Installation currentInstallation();

} // namespace markora::update
