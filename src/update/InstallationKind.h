#pragma once

#include <QString>

#include <functional>

namespace markora::update {

// How this copy of Markora came to be where it is, which decides how it is updated.
enum class InstallationKind {
    portable,    // a copy of the user's own (~/Applications, an AppImage, a download): replaced in
                 // place
    package,     // installed by a package manager (the system's, Flatpak, Snap, Nix): left to it
    development, // an executable inside a CMake build tree: never updated
    readOnly,    // a copy of the user's own in a folder the user cannot write: cannot be replaced
};

struct Installation {
    InstallationKind kind;
    QString path; // the file an update replaces: the AppImage itself, else the executable
    // For a package: what installed it ("Flatpak"); empty for the system's package manager.
    QString manager = {};
};

// Decides from the path of this copy (see shared/ThisCopy.h). `exists` answers whether a
// file exists, `canWrite` whether this user may make and rename files in a folder
// (injectable for tests). A build tree is recognised by a CMakeCache.txt in one of the
// copy's parent folders; system folders (/usr, /opt) belong to the package manager, and
// /app, /snap and /nix/store to Flatpak, Snap and Nix.
Installation classifyInstallation(const QString& copyPath,
                                  const std::function<bool(const QString&)>& exists,
                                  const std::function<bool(const QString&)>& canWrite);

// The same for the running copy.
Installation currentInstallation();

// Why the copy does not update itself, in a sentence; empty for a copy that does.
QString whyNotUpdatedInPlace(const Installation& installation);

} // namespace markora::update
