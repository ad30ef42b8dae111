#pragma once

#include <QSettings>

#include <memory>

// The program's two settings stores. On Windows they are the registry keys
// "HKEY_CURRENT_USER\Software\Velm" and "…\DiviVored"; elsewhere per-user INI
// files with the same key names under the user's config folder.
class Settings
{
public:
    enum class Store { Velm, DiviVored };

    Settings() = delete;

    static std::unique_ptr<QSettings> open(Store store);

    // Writes the store out and lets only its owner read it (the Velm store
    // holds the database password).
    static void restrictToOwner(QSettings &settings);
};
