#pragma once

namespace Corvel {

// How a counted object goes when its last reference is released: through its virtual
// destructor, so that the most-derived destructor runs.
template <class T>
struct DefaultRefCountedThreadSafeTraits {
    static void Destruct(const T* pObject) { delete pObject; }
};

}  // namespace Corvel
