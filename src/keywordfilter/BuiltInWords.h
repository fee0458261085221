// The filter's built-in word list (UTF-8): 108 test words of the project.
#pragma once

const char* const* BuiltInWords();
int BuiltInWordCount();
