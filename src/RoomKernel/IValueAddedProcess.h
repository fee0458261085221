// The application's receiver of the gift and loudspeaker service (300).
#pragma once

class IValueAddedProcess {
public:
    virtual ~IValueAddedProcess() = default;
};
