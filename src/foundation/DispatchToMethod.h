#pragma once

#include <cstddef>
#include <tuple>
#include <utility>

namespace Corvel {

namespace details {
template <class T, class Method, class Tuple, std::size_t... I>
void DispatchToMethodImpl(T* pObject, Method pMethod, const Tuple& arguments, std::index_sequence<I...>) {
    (pObject->*pMethod)(std::get<I>(arguments)...);
}
}  // namespace details

// Calls the member function on the object with the tuple's elements as constant references.
template <class T, class Method, class... Args>
void DispatchToMethod(T* pObject, Method pMethod, const std::tuple<Args...>& arguments) {
    details::DispatchToMethodImpl(pObject, pMethod, arguments, std::index_sequence_for<Args...>());
}

}  // namespace Corvel
