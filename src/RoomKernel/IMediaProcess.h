// The application's receiver of the mic service (service id 200).
#pragma once

class IMediaProcess {
public:
    virtual ~IMediaProcess() = default;
};
