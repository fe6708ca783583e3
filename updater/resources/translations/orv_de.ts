<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name></name>
    <message id="IDS_TITLE">
        <source>Orv Browser Update</source>
        <translation>Orv Browser aktualisieren</translation>
    </message>
    <message id="IDS_BUTTON_CANCEL">
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message id="IDS_BUTTON_UPDATE">
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message id="IDS_BUTTON_DOWNLOAD">
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message id="IDS_BUTTON_RETRY">
        <source>Retry</source>
        <translation>Wiederholen</translation>
    </message>
    <message id="IDS_BUTTON_INSTALL">
        <source>Install</source>
        <translation>Installieren</translation>
    </message>
    <message id="IDS_CHECK_UPDATE_FAILED">
        <source>Could not check for updates. Try again later.</source>
        <translation>Suche nach Updates fehlgeschlagen.</translation>
    </message>
    <message id="IDS_CHECK_UPDATE_NO_NEED_UPDATE">
        <source>Your browser is up to date.</source>
        <translation>Orv Browser ist auf dem neuesten Stand.</translation>
    </message>
    <message id="IDS_UPDATE_DESCRIPTION_PREFIX">
        <source>Version </source>
        <translation>Version </translation>
    </message>
    <message id="IDS_UPDATE_DESCRIPTION_SUFFIX">
        <source> is available.</source>
        <translation> ist verfügbar.</translation>
    </message>
    <message id="IDS_DOWNLOAD_FAILED">
        <source>Download failed. Click Retry to try again.</source>
        <translation>Download fehlgeschlagen. Bitte wiederholen.</translation>
    </message>
    <message id="IDS_DOWNLOAD_SUCCESS_WITH_APP_RUNNING">
        <source>Ready. Quit Orv Browser to install.</source>
        <translation>Zum Installieren Orv Browser beenden.</translation>
    </message>
    <message id="IDS_DOWNLOAD_SUCCESS_WITHOUT_APP_RUNNING">
        <source>Downloaded and ready to install.</source>
        <translation>Bereit zur Installation.</translation>
    </message>
    <message id="IDS_PACKAGE_OPEN_FAILED">
        <source>Could not open the package. It is here:</source>
        <translation>Paket ließ sich nicht öffnen. Es liegt hier:</translation>
    </message>
    <message id="IDS_DOWNLOAD_SIZE_UNKNOWN">
        <source>Size unknown, downloading…</source>
        <translation>Größe unbekannt, wird heruntergeladen…</translation>
    </message>
    <message id="IDS_DOWNLOAD_REST_TIME">
        <source>Time left:</source>
        <translation>Restzeit:</translation>
    </message>
    <message id="IDS_DOWNLOAD_TIME_UNIT">
        <source>sec</source>
        <translation>Sek.</translation>
    </message>
    <message id="IDS_DOWNLOAD_SHORT_TIME_UNIT">
        <source>s</source>
        <translation>s</translation>
    </message>
    <message id="IDS_WARNNING">
        <source>Stop updating Orv Browser?</source>
        <translation>Aktualisierung von Orv Browser abbrechen?</translation>
    </message>
    <message id="IDS_WARNNING_MESSAGE">
        <source>If you quit now, the update will not be installed.</source>
        <translation>Wenn Sie jetzt beenden, wird das Update nicht installiert.</translation>
    </message>
    <message id="IDS_WARNNING_QUIT">
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message id="IDS_WARNNING_CANCEL">
        <source>Continue</source>
        <translation>Fortfahren</translation>
    </message>
    <message id="IDS_APP_DESCRIPTION">
        <source>Orv Browser Software Update</source>
        <translation>Softwareupdate für Orv Browser</translation>
    </message>
    <message id="IDS_DOWNLOADING_DESCRIPTION">
        <source>Downloading the update…</source>
        <translation>Update wird heruntergeladen…</translation>
    </message>
    <message id="IDS_VERSION_DETAIL_TITLE">
        <source>Release notes</source>
        <translation>Neuerungen</translation>
    </message>
    <message id="IDS_APP_LOCAL_VERSION_PREFIX">
        <source>Version </source>
        <translation>Version </translation>
    </message>
    <message id="IDS_APP_LOCAL_VERSION_SUFFIX">
        <source> is installed.</source>
        <translation> ist installiert.</translation>
    </message>
</context>
</TS>
