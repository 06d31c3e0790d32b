/*
 * Tidies a link target and hands it to the dialog host to open, turning the host's yes or no into
 * a shell-style result code.
 */
#include "platform/ShellApi.h"

#include "platform/Dialogs.h"

#include <cctype>

int ShellExecute(TForm*, const std::string& Operation, const std::string& File, const std::string&,
                 const std::string&, int)
{
    if (Operation != "open")
        return 0;
    std::string target = File;
    // "mailto: someone@example.org" -> "mailto:someone@example.org"
    const size_t colon = target.find(':');
    if (colon != std::string::npos && colon > 0) {
        bool scheme = std::isalpha(static_cast<unsigned char>(target[0]));
        // Blanks are dropped only after a valid scheme: a letter, then letters, digits, '+', '-'
        // or '.'. "mailto:  a" has its colon at 6 and rest at 9, so two characters go; "/tmp/a: b"
        // starts with '/' and stays as it is.
        for (size_t i = 0; i < colon && scheme; ++i) {
            const unsigned char c = static_cast<unsigned char>(target[i]);
            scheme = std::isalnum(c) || c == '+' || c == '-' || c == '.';
        }
        if (scheme) {
            size_t rest = colon + 1;
            while (rest < target.size() && target[rest] == ' ')
                ++rest;
            target.erase(colon + 1, rest - colon - 1);
        }
    }
    return DialogHost().ShellOpen(target) ? 42 : 31;
}
