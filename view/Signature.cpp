/*
 * Defines the signature that archives carry and the About box's text.
 */
#include "Signature.h"

const char* const AppSig = "application/x-vnd.Dravik-Sorvane";
const char* const AboutSorvane = "Sorvane 2.2 by Mira Dravik\n"
                                 "https://sorvane.dravik.example/";
