#pragma once
// StandardDescriptors: a program started with standard input, output or
// error closed (`kinlore 2>&-`, as some launchers start it) must not let
// the next file or connection it opens take descriptor 0, 1 or 2: the log
// would then write its lines into that file or into the X connection,
// which hangs or damages it.
namespace kl::StandardDescriptors {

// Opens each of the descriptors 0 to 2 that is closed on /dev/null. Called
// first thing in main, before anything opens a file.
void keepOpen();

}  // namespace kl::StandardDescriptors
