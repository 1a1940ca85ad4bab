#pragma once

namespace OrvaneGUIToolkit {

// The host's process-wide service objects, such as the client controller
// (CObjectSingleton<CPublicClientController>); usable from any thread.
//
// Only declared here, never defined: a static in a header template would give every module
// built with hidden symbols (the plug-in module among them) an object of its own. Each
// Instance() is instead an explicit specialisation defined once, out of line, in the library
// that owns the type; the client-services library owns CPublicClientController. That library
// declares the specialisation in the type's header, so every user sees it:
//     template <>
//     EXPORT_MACRO CPublicClientController*
//     OrvaneGUIToolkit::CObjectSingleton<CPublicClientController>::Instance();
// and defines it in one source file. The object is created on the first call, safely from any
// thread, and lives until the process ends.
template <class T>
class CObjectSingleton {
public:
    static T* Instance();
};

}  // namespace OrvaneGUIToolkit
