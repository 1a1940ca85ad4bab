#pragma once

namespace Corvel {

// Lazily created process-wide object. The generic Instance() is defined by the plug-in's
// foundation (foundation/Singleton.h); the host's own singletons are explicit
// specialisations defined once, out of line, in the host's libraries, so that the host
// program and the plug-in module share them.
template <class T>
class CSingleton {
public:
    CSingleton() {}
    ~CSingleton() {}
    static T& Instance();
};

}  // namespace Corvel
