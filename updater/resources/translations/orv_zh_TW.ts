<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name></name>
    <message id="IDS_TITLE">
        <source>Orv Browser Update</source>
        <translation>Orv 瀏覽器更新</translation>
    </message>
    <message id="IDS_BUTTON_CANCEL">
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message id="IDS_BUTTON_UPDATE">
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message id="IDS_BUTTON_DOWNLOAD">
        <source>Download</source>
        <translation>下載</translation>
    </message>
    <message id="IDS_BUTTON_RETRY">
        <source>Retry</source>
        <translation>重試</translation>
    </message>
    <message id="IDS_BUTTON_INSTALL">
        <source>Install</source>
        <translation>安裝</translation>
    </message>
    <message id="IDS_CHECK_UPDATE_FAILED">
        <source>Could not check for updates. Try again later.</source>
        <translation>無法檢查更新，請稍後再試。</translation>
    </message>
    <message id="IDS_CHECK_UPDATE_NO_NEED_UPDATE">
        <source>Your browser is up to date.</source>
        <translation>您的瀏覽器已是最新版本。</translation>
    </message>
    <message id="IDS_UPDATE_DESCRIPTION_PREFIX">
        <source>Version </source>
        <translation>新版本 </translation>
    </message>
    <message id="IDS_UPDATE_DESCRIPTION_SUFFIX">
        <source> is available.</source>
        <translation> 已推出。</translation>
    </message>
    <message id="IDS_DOWNLOAD_FAILED">
        <source>Download failed. Click Retry to try again.</source>
        <translation>下載失敗，請按「重試」。</translation>
    </message>
    <message id="IDS_DOWNLOAD_SUCCESS_WITH_APP_RUNNING">
        <source>Ready. Quit Orv Browser to install.</source>
        <translation>更新已下載，請先結束 Orv 瀏覽器再安裝。</translation>
    </message>
    <message id="IDS_DOWNLOAD_SUCCESS_WITHOUT_APP_RUNNING">
        <source>Downloaded and ready to install.</source>
        <translation>更新已下載，可立即安裝。</translation>
    </message>
    <message id="IDS_PACKAGE_OPEN_FAILED">
        <source>Could not open the package. It is here:</source>
        <translation>無法開啟安裝檔，它位於：</translation>
    </message>
    <message id="IDS_DOWNLOAD_SIZE_UNKNOWN">
        <source>Size unknown, downloading…</source>
        <translation>大小未知，正在下載……</translation>
    </message>
    <message id="IDS_DOWNLOAD_REST_TIME">
        <source>Time left:</source>
        <translation>剩餘時間</translation>
    </message>
    <message id="IDS_DOWNLOAD_TIME_UNIT">
        <source>sec</source>
        <translation>秒</translation>
    </message>
    <message id="IDS_DOWNLOAD_SHORT_TIME_UNIT">
        <source>s</source>
        <translation>秒</translation>
    </message>
    <message id="IDS_WARNNING">
        <source>Stop updating Orv Browser?</source>
        <translation>要停止更新 Orv 瀏覽器嗎？</translation>
    </message>
    <message id="IDS_WARNNING_MESSAGE">
        <source>If you quit now, the update will not be installed.</source>
        <translation>現在結束將不安裝此更新。</translation>
    </message>
    <message id="IDS_WARNNING_QUIT">
        <source>Quit</source>
        <translation>結束</translation>
    </message>
    <message id="IDS_WARNNING_CANCEL">
        <source>Continue</source>
        <translation>繼續</translation>
    </message>
    <message id="IDS_APP_DESCRIPTION">
        <source>Orv Browser Software Update</source>
        <translation>Orv 瀏覽器軟體更新</translation>
    </message>
    <message id="IDS_DOWNLOADING_DESCRIPTION">
        <source>Downloading the update…</source>
        <translation>正在下載更新…</translation>
    </message>
    <message id="IDS_VERSION_DETAIL_TITLE">
        <source>Release notes</source>
        <translation>版本資訊</translation>
    </message>
    <message id="IDS_APP_LOCAL_VERSION_PREFIX">
        <source>Version </source>
        <translation>您已安裝 </translation>
    </message>
    <message id="IDS_APP_LOCAL_VERSION_SUFFIX">
        <source> is installed.</source>
        <translation> 版。</translation>
    </message>
</context>
</TS>
