#pragma once

// The two environment hooks that check a service without the window; their
// lines go to standard error with UTF-8 texts.

// DOSK_XLATE_TEST: two English samples into "zh-CN" with every free engine, one
// line per engine and text.
void runTranslationCheck();
// DOSK_DROP_TEST: seven sample files classified and imported into a scratch game
// directory, then one check line per file that should have been placed.
void runImportCheck();
