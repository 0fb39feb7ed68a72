/*
 * Binds plugin classes to the names they are registered under, in one function that fills the
 * registry it is given. It keeps no state of its own, so each registry that needs these plugins
 * has to be passed through it. The includes above supply the class definitions for the
 * registerClass calls, and the registry's own header is needed because BuiltinPlugins.h only
 * declares that type.
 */
#include "plugins/BuiltinPlugins.h"

#include "bridge/PluginRegistry.h"
#include "plugins/audio/EUExAudio.h"
#include "plugins/appcenter/EUExAppCenter.h"
#include "plugins/call/EUExCall.h"
#include "plugins/camera/EUExCamera.h"
#include "plugins/clipboard/EUExClipboard.h"
#include "plugins/contact/EUExContact.h"
#include "plugins/control/EUExConsole.h"
#include "plugins/control/EUExControl.h"
#include "plugins/control/EUExLog.h"
#include "plugins/corvane/EUExCorvane.h"
#include "plugins/database/EUExDataBaseMgr.h"
#include "plugins/device/EUExDevice.h"
#include "plugins/downloader/EUExDownloaderMgr.h"
#include "plugins/email/EUExEmail.h"
#include "plugins/filemgr/EUExFileMgr.h"
#include "plugins/image/EUExImagvAzazuzo.h"
#include "plugins/jabber/EUExJabber.h"
#include "plugins/location/EUExLocation.h"
#include "plugins/location/EUExSensor.h"
#include "plugins/pay/EUExPay.h"
#include "plugins/scanner/EUExScanner.h"
#include "plugins/sms/EUExSMS.h"
#include "plugins/socket/EUExSocketMgr.h"
#include "plugins/uploader/EUExUploaderMgr.h"
#include "plugins/video/EUExVideo.h"
#include "plugins/widget/EUExWidget.h"
#include "plugins/window/EUExWindow.h"
#include "plugins/xmlhttp/EUExXmlHttpMgr.h"
#include "plugins/zip/EUExZip.h"

namespace corvane {

void registerBuiltinPlugins(PluginRegistry& registry) {
  (void)registry;  // each plugin folder adds its registration line here
  // The class and the string are separate: the compiler checks the class, but a misspelt string
  // still builds. In this list the string repeats the class name exactly, so renaming a class
  // means deciding about its string too.
  registry.registerClass<EUExFileMgr>("EUExFileMgr");
  registry.registerClass<EUExDataBaseMgr>("EUExDataBaseMgr");
  registry.registerClass<EUExZip>("EUExZip");
  registry.registerClass<EUExClipboard>("EUExClipboard");
  registry.registerClass<EUExWindow>("EUExWindow");
  registry.registerClass<EUExWidget>("EUExWidget");
  registry.registerClass<EUExCorvane>("EUExCorvane");
  registry.registerClass<EUExSocketMgr>("EUExSocketMgr");
  registry.registerClass<EUExJabber>("EUExJabber");
  registry.registerClass<EUExPay>("EUExPay");
  registry.registerClass<EUExDevice>("EUExDevice");
  registry.registerClass<EUExCall>("EUExCall");
  registry.registerClass<EUExSMS>("EUExSMS");
  registry.registerClass<EUExEmail>("EUExEmail");
  registry.registerClass<EUExXmlHttpMgr>("EUExXmlHttpMgr");
  registry.registerClass<EUExDownloaderMgr>("EUExDownloaderMgr");
  registry.registerClass<EUExUploaderMgr>("EUExUploaderMgr");
  registry.registerClass<EUExContact>("EUExContact");
  // A folder may supply more than one plugin: this class and EUExSensor both come from
  // plugins/location, so a folder name does not tell which classes need a line.
  registry.registerClass<EUExLocation>("EUExLocation");
  registry.registerClass<EUExSensor>("EUExSensor");
  // This class, EUExLog and EUExConsole share plugins/control but have separate headers, and each
  // needs its own include and its own line.
  registry.registerClass<EUExControl>("EUExControl");
  registry.registerClass<EUExLog>("EUExLog");
  registry.registerClass<EUExConsole>("EUExConsole");
  registry.registerClass<EUExAudio>("EUExAudio");
  registry.registerClass<EUExScanner>("EUExScanner");
  registry.registerClass<EUExCamera>("EUExCamera");
  registry.registerClass<EUExImagvAzazuzo>("EUExImagvAzazuzo");
  registry.registerClass<EUExVideo>("EUExVideo");
  registry.registerClass<EUExAppCenter>("EUExAppCenter");
}

}  // namespace corvane
