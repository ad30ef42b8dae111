#pragma once

class ConnectionSettingsDialog;

// The program's start-up: connect with the stored settings, ask for new ones
// until the database opens, log in, then run the main window.
class Startup
{
public:
    Startup() = delete;

    // Runs the whole sequence and the event loop; returns the exit code
    // (0 when the user gives up on the connection or the login).
    static int run();

private:
    // Says so when something else than a file stands in the place of the
    // program's own settings store.
    static void reportUnreadableProgramSettings();

    // Connects with the stored settings, or with the first start's defaults when
    // nothing is stored. Settings stored but not read whole are said to be
    // damaged and nothing is tried with them: false then.
    static bool connectWithStoredSettings();

    // Until the database is open: reports the driver's reason of the attempt
    // made, then runs the dialog, which stores new settings and reconnects.
    // False on cancel.
    static bool waitForConnection(ConnectionSettingsDialog &dialog, bool attempted);
};
