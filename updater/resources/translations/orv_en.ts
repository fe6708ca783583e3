<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name></name>
    <message id="IDS_TITLE">
        <source>Orv Browser Update</source>
        <translation>Orv Browser Update</translation>
    </message>
    <message id="IDS_BUTTON_CANCEL">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="IDS_BUTTON_UPDATE">
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message id="IDS_BUTTON_DOWNLOAD">
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message id="IDS_BUTTON_RETRY">
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message id="IDS_BUTTON_INSTALL">
        <source>Install</source>
        <translation>Install</translation>
    </message>
    <message id="IDS_CHECK_UPDATE_FAILED">
        <source>Could not check for updates. Try again later.</source>
        <translation>Could not check for updates. Try again later.</translation>
    </message>
    <message id="IDS_CHECK_UPDATE_NO_NEED_UPDATE">
        <source>Your browser is up to date.</source>
        <translation>Your browser is up to date.</translation>
    </message>
    <message id="IDS_UPDATE_DESCRIPTION_PREFIX">
        <source>Version </source>
        <translation>Version </translation>
    </message>
    <message id="IDS_UPDATE_DESCRIPTION_SUFFIX">
        <source> is available.</source>
        <translation> is available.</translation>
    </message>
    <message id="IDS_DOWNLOAD_FAILED">
        <source>Download failed. Click Retry to try again.</source>
        <translation>Download failed. Click Retry to try again.</translation>
    </message>
    <message id="IDS_DOWNLOAD_SUCCESS_WITH_APP_RUNNING">
        <source>Ready. Quit Orv Browser to install.</source>
        <translation>Ready. Quit Orv Browser to install.</translation>
    </message>
    <message id="IDS_DOWNLOAD_SUCCESS_WITHOUT_APP_RUNNING">
        <source>Downloaded and ready to install.</source>
        <translation>Downloaded and ready to install.</translation>
    </message>
    <message id="IDS_PACKAGE_OPEN_FAILED">
        <source>Could not open the package. It is here:</source>
        <translation>Could not open the package. It is here:</translation>
    </message>
    <message id="IDS_DOWNLOAD_SIZE_UNKNOWN">
        <source>Size unknown, downloading…</source>
        <translation>Size unknown, downloading…</translation>
    </message>
    <message id="IDS_DOWNLOAD_REST_TIME">
        <source>Time left:</source>
        <translation>Time left:</translation>
    </message>
    <message id="IDS_DOWNLOAD_TIME_UNIT">
        <source>sec</source>
        <translation>sec</translation>
    </message>
    <message id="IDS_DOWNLOAD_SHORT_TIME_UNIT">
        <source>s</source>
        <translation>s</translation>
    </message>
    <message id="IDS_WARNNING">
        <source>Stop updating Orv Browser?</source>
        <translation>Stop updating Orv Browser?</translation>
    </message>
    <message id="IDS_WARNNING_MESSAGE">
        <source>If you quit now, the update will not be installed.</source>
        <translation>If you quit now, the update will not be installed.</translation>
    </message>
    <message id="IDS_WARNNING_QUIT">
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message id="IDS_WARNNING_CANCEL">
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message id="IDS_APP_DESCRIPTION">
        <source>Orv Browser Software Update</source>
        <translation>Orv Browser Software Update</translation>
    </message>
    <message id="IDS_DOWNLOADING_DESCRIPTION">
        <source>Downloading the update…</source>
        <translation>Downloading the update…</translation>
    </message>
    <message id="IDS_VERSION_DETAIL_TITLE">
        <source>Release notes</source>
        <translation>Release notes</translation>
    </message>
    <message id="IDS_APP_LOCAL_VERSION_PREFIX">
        <source>Version </source>
        <translation>Version </translation>
    </message>
    <message id="IDS_APP_LOCAL_VERSION_SUFFIX">
        <source> is installed.</source>
        <translation> is installed.</translation>
    </message>
</context>
</TS>
