<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name></name>
    <message id="IDS_TITLE">
        <source>Orv Browser Update</source>
        <translation>Actualización de Orv Browser</translation>
    </message>
    <message id="IDS_BUTTON_CANCEL">
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message id="IDS_BUTTON_UPDATE">
        <source>Update</source>
        <translation>Actualizar</translation>
    </message>
    <message id="IDS_BUTTON_DOWNLOAD">
        <source>Download</source>
        <translation>Descargar</translation>
    </message>
    <message id="IDS_BUTTON_RETRY">
        <source>Retry</source>
        <translation>Reintentar</translation>
    </message>
    <message id="IDS_BUTTON_INSTALL">
        <source>Install</source>
        <translation>Instalar</translation>
    </message>
    <message id="IDS_CHECK_UPDATE_FAILED">
        <source>Could not check for updates. Try again later.</source>
        <translation>No se pudo buscar actualizaciones.</translation>
    </message>
    <message id="IDS_CHECK_UPDATE_NO_NEED_UPDATE">
        <source>Your browser is up to date.</source>
        <translation>Orv Browser está actualizado.</translation>
    </message>
    <message id="IDS_UPDATE_DESCRIPTION_PREFIX">
        <source>Version </source>
        <translation>Versión </translation>
    </message>
    <message id="IDS_UPDATE_DESCRIPTION_SUFFIX">
        <source> is available.</source>
        <translation> disponible.</translation>
    </message>
    <message id="IDS_DOWNLOAD_FAILED">
        <source>Download failed. Click Retry to try again.</source>
        <translation>Error en la descarga. Pulse Reintentar.</translation>
    </message>
    <message id="IDS_DOWNLOAD_SUCCESS_WITH_APP_RUNNING">
        <source>Ready. Quit Orv Browser to install.</source>
        <translation>Cierre Orv Browser para instalar.</translation>
    </message>
    <message id="IDS_DOWNLOAD_SUCCESS_WITHOUT_APP_RUNNING">
        <source>Downloaded and ready to install.</source>
        <translation>Descargada y lista para instalar.</translation>
    </message>
    <message id="IDS_PACKAGE_OPEN_FAILED">
        <source>Could not open the package. It is here:</source>
        <translation>No se pudo abrir el paquete. Está aquí:</translation>
    </message>
    <message id="IDS_DOWNLOAD_SIZE_UNKNOWN">
        <source>Size unknown, downloading…</source>
        <translation>Tamaño desconocido, descargando…</translation>
    </message>
    <message id="IDS_DOWNLOAD_REST_TIME">
        <source>Time left:</source>
        <translation>Tiempo restante:</translation>
    </message>
    <message id="IDS_DOWNLOAD_TIME_UNIT">
        <source>sec</source>
        <translation>s</translation>
    </message>
    <message id="IDS_DOWNLOAD_SHORT_TIME_UNIT">
        <source>s</source>
        <translation>s</translation>
    </message>
    <message id="IDS_WARNNING">
        <source>Stop updating Orv Browser?</source>
        <translation>¿Detener la actualización de Orv Browser?</translation>
    </message>
    <message id="IDS_WARNNING_MESSAGE">
        <source>If you quit now, the update will not be installed.</source>
        <translation>Si sale ahora, la actualización no se instalará.</translation>
    </message>
    <message id="IDS_WARNNING_QUIT">
        <source>Quit</source>
        <translation>Salir</translation>
    </message>
    <message id="IDS_WARNNING_CANCEL">
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
    <message id="IDS_APP_DESCRIPTION">
        <source>Orv Browser Software Update</source>
        <translation>Actualización de Orv Browser</translation>
    </message>
    <message id="IDS_DOWNLOADING_DESCRIPTION">
        <source>Downloading the update…</source>
        <translation>Descargando la actualización…</translation>
    </message>
    <message id="IDS_VERSION_DETAIL_TITLE">
        <source>Release notes</source>
        <translation>Novedades</translation>
    </message>
    <message id="IDS_APP_LOCAL_VERSION_PREFIX">
        <source>Version </source>
        <translation>Versión </translation>
    </message>
    <message id="IDS_APP_LOCAL_VERSION_SUFFIX">
        <source> is installed.</source>
        <translation> instalada.</translation>
    </message>
</context>
</TS>
