#ifndef QKL_SHELL_ROUTETABLE_H_
#define QKL_SHELL_ROUTETABLE_H_

namespace qkl {

class QKLSchemeNavigator;

// Registers every route of the client, in order, with the parameters its screen lets a link set:
// the host, the screen's class name, and the typed parameters.
void setUpNavigator(QKLSchemeNavigator& navigator);

}  // namespace qkl

#endif  // QKL_SHELL_ROUTETABLE_H_
