#pragma once
// Which local address the line sockets bind to.
#include "Routes.h"

#include <QString>

#include <string>
#include <vector>

// The LocalAddress setting when it names one; otherwise the PC's own address on the units'
// network a.b.c (the interface whose network holds a.b.c.1, the narrowest such network when
// several do); otherwise "" for any local address, so only then every network of the PC reaches
// the lines.
std::string ChooseBindAddress(const QString &localAddress, int a, int b, int c,
                              const std::vector<TAdapterInfo> &interfaces);
