<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name></name>
    <message id="IDS_TITLE">
        <source>Orv Browser Update</source>
        <translation>Orv 浏览器更新</translation>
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
        <translation>下载</translation>
    </message>
    <message id="IDS_BUTTON_RETRY">
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message id="IDS_BUTTON_INSTALL">
        <source>Install</source>
        <translation>安装</translation>
    </message>
    <message id="IDS_CHECK_UPDATE_FAILED">
        <source>Could not check for updates. Try again later.</source>
        <translation>无法检查更新，请稍后再试。</translation>
    </message>
    <message id="IDS_CHECK_UPDATE_NO_NEED_UPDATE">
        <source>Your browser is up to date.</source>
        <translation>您的浏览器已是最新版本。</translation>
    </message>
    <message id="IDS_UPDATE_DESCRIPTION_PREFIX">
        <source>Version </source>
        <translation>新版本 </translation>
    </message>
    <message id="IDS_UPDATE_DESCRIPTION_SUFFIX">
        <source> is available.</source>
        <translation> 已发布。</translation>
    </message>
    <message id="IDS_DOWNLOAD_FAILED">
        <source>Download failed. Click Retry to try again.</source>
        <translation>下载失败，请点击“重试”。</translation>
    </message>
    <message id="IDS_DOWNLOAD_SUCCESS_WITH_APP_RUNNING">
        <source>Ready. Quit Orv Browser to install.</source>
        <translation>更新已下载，请先退出 Orv 浏览器再安装。</translation>
    </message>
    <message id="IDS_DOWNLOAD_SUCCESS_WITHOUT_APP_RUNNING">
        <source>Downloaded and ready to install.</source>
        <translation>更新已下载，可立即安装。</translation>
    </message>
    <message id="IDS_PACKAGE_OPEN_FAILED">
        <source>Could not open the package. It is here:</source>
        <translation>无法打开安装包，它位于：</translation>
    </message>
    <message id="IDS_DOWNLOAD_SIZE_UNKNOWN">
        <source>Size unknown, downloading…</source>
        <translation>大小未知，正在下载……</translation>
    </message>
    <message id="IDS_DOWNLOAD_REST_TIME">
        <source>Time left:</source>
        <translation>剩余时间</translation>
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
        <translation>要停止更新 Orv 浏览器吗？</translation>
    </message>
    <message id="IDS_WARNNING_MESSAGE">
        <source>If you quit now, the update will not be installed.</source>
        <translation>现在退出将不安装此更新。</translation>
    </message>
    <message id="IDS_WARNNING_QUIT">
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message id="IDS_WARNNING_CANCEL">
        <source>Continue</source>
        <translation>继续</translation>
    </message>
    <message id="IDS_APP_DESCRIPTION">
        <source>Orv Browser Software Update</source>
        <translation>Orv 浏览器软件更新</translation>
    </message>
    <message id="IDS_DOWNLOADING_DESCRIPTION">
        <source>Downloading the update…</source>
        <translation>正在下载更新…</translation>
    </message>
    <message id="IDS_VERSION_DETAIL_TITLE">
        <source>Release notes</source>
        <translation>更新说明</translation>
    </message>
    <message id="IDS_APP_LOCAL_VERSION_PREFIX">
        <source>Version </source>
        <translation>您已安装 </translation>
    </message>
    <message id="IDS_APP_LOCAL_VERSION_SUFFIX">
        <source> is installed.</source>
        <translation> 版本。</translation>
    </message>
</context>
</TS>
