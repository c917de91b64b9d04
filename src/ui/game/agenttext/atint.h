// The layer's inside: the parts of AtInitialize and AtShutdown that live in the kinds' files.
#pragma once

// The avoid table and the sorted lists: set up once; every avoiding text left is deleted.
void IAtAvoidInitialize();
void IAtAvoidShutdown();

// The party marks' icon list: created, respectively released.
void IAtPartyInitialize();
void IAtPartyShutdown();
