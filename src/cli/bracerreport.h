#pragma once

#include "bracers/bracerplaces.h"

// The bracer check over a whole script, as the command line reports it.
namespace zarn::cli {

using bracers::blankNoteBracers;
using bracers::BracerPlace;
using bracers::PlaceFinder;
using bracers::placesOf;
using bracers::withoutNoteBracers;

} // namespace zarn::cli
