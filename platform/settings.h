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
    // What a store holds. open() makes an empty file for a new store, so an empty
    // file holds nothing, as a missing one does.
    enum class Content { Nothing, Whole, Damaged };

    Settings() = delete;

    // An INI store's file, and the folders made for it, are readable by their
    // owner only before the first value is written (the Velm store holds the
    // database password). A store whose file is a symbolic link is read through
    // it but never written, made or made private through it: the file it names
    // is someone else's to keep.
    static std::unique_ptr<QSettings> open(Store store);

    // Writes the store out now, readable by its owner only.
    static void restrictToOwner(QSettings &settings);
    // Why the store's changes were not written (after sync()), as the end of a
    // Russian sentence; empty when they were.
    static QString writeFailure(const QSettings &settings);
    // What stands in the store's file's place when it is no file (a named pipe,
    // a device, a folder), as the end of a Russian sentence; empty when a file
    // or nothing stands there.
    static QString notAFile(const QSettings &settings);

    // Whether the store reads whole. A file that cannot be read, ends within a
    // line (cut), holds bytes that are no text or that QSettings cannot parse is
    // damaged; what QSettings could read of it stays readable.
    static Content content(const QSettings &settings);
    // The store's file as the user knows it: its own path also where a pipe,
    // a device or a link to one stands in its place.
    static QString fileName(const QSettings &settings);
};
