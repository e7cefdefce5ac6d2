#ifndef TAVRORESOURCES_H
#define TAVRORESOURCES_H

// Registers the program's embedded images. The program's code sits in a
// static library, whose resource objects the linker would otherwise drop.
void initTavroResources();

#endif
